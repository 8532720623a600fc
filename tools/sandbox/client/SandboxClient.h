#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QString>

#include <memory>

// The program's side of the sandbox: reads a running sandbox's address book
// and points the program's service addresses and credentials at it, as a
// build configured with the sandbox's settings would; stores its ready
// accounts in the session keyring.
namespace SandboxClient {

// Fetches "<origin>/_sandbox/config"; an empty object, with the reason, when
// the sandbox does not answer.
QJsonObject fetchConfig(const QString &origin, QString *error);
// Applies the settings of a config to the program's endpoints; false, with
// the reason, when an address of the program has no sandbox setting.
bool apply(const QJsonObject &config, QString *error);
// Stores the config's accounts in the session keyring, as the sign-in
// sheets would have.
bool storeAccounts(const QJsonObject &config, QString *error);
// Takes them out again.
void removeAccounts(const QJsonObject &config);

} // namespace SandboxClient

// A sandbox started as a child process on a free port, ended with this object.
class SandboxProcess
{
public:
    SandboxProcess();
    ~SandboxProcess();

    // Starts it and waits for its address; false, with the reason, on failure.
    bool start(QString *error, const QStringList &arguments = {});
    QString origin() const { return m_origin; }
    // The sandbox program this build made.
    static QString program();

private:
    std::unique_ptr<QProcess> m_process;
    QString m_origin;
};
