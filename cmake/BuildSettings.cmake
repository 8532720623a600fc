# Service addresses, application credentials and identity of the build.
# Every address is a full base with its scheme and no trailing slash. Set any of
# them with -D<NAME>=<value> when configuring; tests repoint them at run time.

function(murmex_setting name default doc)
    set(${name} "${default}" CACHE STRING "${doc}")
    # What a build given none of the settings has: the tests start from it,
    # whatever this build folder was configured with.
    set(${name}_DEFAULT "${default}" PARENT_SCOPE)
endfunction()

murmex_setting(MURMEX_API_URL            "https://api.twitter.com/1"     "Microblogging REST API, version path included")
murmex_setting(MURMEX_SEARCH_URL         "http://search.twitter.com"     "Microblogging search and trends")
murmex_setting(MURMEX_SIGNIN_URL         "https://api.twitter.com"       "Microblogging OAuth 1.0a sign-in endpoints")
murmex_setting(MURMEX_WEB_URL            "http://twitter.com"            "Microblogging web site (profiles, statuses, searches)")
murmex_setting(MURMEX_GRAPH_URL          "https://graph.facebook.com"    "Social network Graph API")
murmex_setting(MURMEX_REST_URL           "https://api.facebook.com"      "Social network REST method API")
murmex_setting(MURMEX_SOCIAL_WEB_URL     "https://www.facebook.com"      "Social network web site (the sign-in lands here, token in the address)")
# Builds configured before kept the plain-http default in their cache.
if(MURMEX_SOCIAL_WEB_URL STREQUAL "http://www.facebook.com")
    set_property(CACHE MURMEX_SOCIAL_WEB_URL PROPERTY VALUE "https://www.facebook.com")
endif()
murmex_setting(MURMEX_IMAGE1_URL         "https://image1.invalid"        "First image host: picture pages")
murmex_setting(MURMEX_IMAGE1_UPLOAD_URL  "https://api.image1.invalid"    "First image host: upload API")
murmex_setting(MURMEX_IMAGE2_URL         "https://image2.invalid"        "Second image host")
murmex_setting(MURMEX_IMAGE3_URL         "https://image3.invalid"        "Third image host")
murmex_setting(MURMEX_SHORTENER1_URL     "http://short1.invalid"         "First URL shortener: short-link domain")
murmex_setting(MURMEX_SHORTENER1_SECOND_URL "http://short1-second.invalid" "First URL shortener: second short-link domain")
murmex_setting(MURMEX_SHORTENER1_API_URL "https://api.short1.invalid"    "First URL shortener: API")
murmex_setting(MURMEX_SHORTENER2_URL     "http://short2.invalid"         "Second URL shortener")
murmex_setting(MURMEX_VIDEO_URL          "http://video.invalid"          "Video site")
murmex_setting(MURMEX_NEWS_SHORT_URL     "http://news.invalid"           "News short-link domain")
murmex_setting(MURMEX_HOME_PAGE_URL      "https://murmex.invalid"        "Application home page (help page lives under it)")

# What the composer's pop-ups call the image hosts and URL shorteners; empty:
# the address without its scheme.
murmex_setting(MURMEX_IMAGE1_NAME     "" "First image host: name shown to the user")
murmex_setting(MURMEX_IMAGE2_NAME     "" "Second image host: name shown to the user")
murmex_setting(MURMEX_IMAGE3_NAME     "" "Third image host: name shown to the user")
murmex_setting(MURMEX_SHORTENER1_NAME "" "First URL shortener: name shown to the user")
murmex_setting(MURMEX_SHORTENER2_NAME "" "Second URL shortener: name shown to the user")

murmex_setting(MURMEX_CONSUMER_KEY           "" "Microblogging OAuth consumer key")
murmex_setting(MURMEX_CONSUMER_SECRET        "" "Microblogging OAuth consumer secret")
murmex_setting(MURMEX_SOCIAL_APP_ID          "" "Social network application id")
murmex_setting(MURMEX_SHORTENER_LOGIN        "" "First URL shortener API login")
murmex_setting(MURMEX_SHORTENER_API_KEY      "" "First URL shortener API key")
murmex_setting(MURMEX_IMAGE1_API_KEY         "" "First image host API key")
murmex_setting(MURMEX_IMAGE2_API_KEY         "" "Second image host developer key")
murmex_setting(MURMEX_DEFAULT_BOOKMARK_NAME  "" "Screen name of the default bookmark")

murmex_setting(MURMEX_DEFAULT_AVATAR_URL "https://avatar.invalid/default_profile_normal.png" "Address of the microblogging service's default avatar picture")

murmex_setting(MURMEX_BUNDLE_ID "org.murmex.Murmex" "Bundle identifier: names the settings file, the desktop file and the icon")

# Not settings: the project's one version number (project() above), which
# the about panel, the package and the AppStream data show; and where the
# sign-in program lives, in the build and beside an installed program.
set(MURMEX_VERSION ${PROJECT_VERSION})
set(MURMEX_SIGNIN_BUILD_DIR ${CMAKE_BINARY_DIR}/libexec)
set(MURMEX_INSTALL_SIGNIN_DIR ${CMAKE_INSTALL_LIBEXECDIR}/murmex)
file(RELATIVE_PATH MURMEX_SIGNIN_RELATIVE_DIR ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBEXECDIR}/murmex)

set(MURMEX_SETTINGS_HEADER ${CMAKE_BINARY_DIR}/generated/BuildSettings.h)
configure_file(${CMAKE_CURRENT_LIST_DIR}/BuildSettings.h.in ${MURMEX_SETTINGS_HEADER} @ONLY)
