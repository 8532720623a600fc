// murmex-sandboxed: Murmex itself, with every service address and credential
// pointed at a sandbox, as a build configured with the sandbox's settings
// would be. With no --sandbox it starts one of its own, which ends with it.
//
//   murmex-sandboxed [--sandbox http://127.0.0.1:PORT] [--store-accounts]
//
// --store-accounts puts the sandbox's ready accounts into the session keyring
// first, so that both main tabs fill at once; use it only with a throwaway
// keyring (./scripts/run makes one).
#include "app/MXProgram.h"
#include "client/SandboxClient.h"

#include <QStringList>

#include <cstdio>
#include <cstring>
#include <memory>

int main(int argc, char *argv[])
{
    QString origin;
    bool storeAccounts = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--sandbox") == 0 && i + 1 < argc)
            origin = QString::fromLocal8Bit(argv[++i]);
        else if (std::strcmp(argv[i], "--store-accounts") == 0)
            storeAccounts = true;
    }

    std::unique_ptr<SandboxProcess> ownSandbox;
    return MXProgram::run(argc, argv, [&] {
        QString error;
        if (origin.isEmpty()) {
            ownSandbox = std::make_unique<SandboxProcess>();
            if (!ownSandbox->start(&error)) {
                std::fprintf(stderr, "murmex-sandboxed: %s\n", qPrintable(error));
                return false;
            }
            origin = ownSandbox->origin();
        }
        const QJsonObject config = SandboxClient::fetchConfig(origin, &error);
        if (config.isEmpty() || !SandboxClient::apply(config, &error)
            || (storeAccounts && !SandboxClient::storeAccounts(config, &error))) {
            std::fprintf(stderr, "murmex-sandboxed: %s\n", qPrintable(error));
            return false;
        }
        std::printf("Murmex runs against the sandbox at %s\n", qPrintable(origin));
        std::fflush(stdout);
        return true;
    });
}
