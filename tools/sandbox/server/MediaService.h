#pragma once

#include "FakeResponse.h"
#include "PictureMaker.h"
#include "SandboxCall.h"
#include "SandboxWorld.h"

class MicroblogService;

// The sites around the two services: the pictures the sandbox draws
// (avatars, photos, icons), the three image hosts with their picture pages,
// full-size pictures and uploads authorised through OAuth Echo, the two URL
// shorteners with the first one's expansion, the short-link domains, the
// video site and the application's home page.
class MediaService
{
public:
    MediaService(SandboxWorld &world, const MicroblogService &microblog) : m_world(world), m_microblog(microblog) {}

    FakeResponse answer(const SandboxCall &call);
    // The icon a browser asks of any site it shows, the sign-in pages' too.
    FakeResponse siteIcon();

private:
    FakeResponse pictures(const SandboxCall &call);
    FakeResponse imageHost(const SandboxCall &call, int host);
    FakeResponse upload(const SandboxCall &call, int host);
    FakeResponse hostedPicture(const SandboxCall &call, int host, const QString &id);
    FakeResponse shortenerApi(const SandboxCall &call);
    FakeResponse shortLink(const SandboxCall &call, const QString &site);
    FakeResponse video(const SandboxCall &call);
    FakeResponse homePage(const SandboxCall &call);
    QString pictureLink(const SandboxCall &call, int host, const QString &id) const;
    const SandboxWorld::ShortLink *resolve(const QString &shortUrl) const;

    SandboxWorld &m_world;
    const MicroblogService &m_microblog;
    PictureMaker m_pictures;
};
