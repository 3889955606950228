#include "core/platform/ProcessEnvironment.h"

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>

#include <langinfo.h>
#include <strings.h>
#include <sys/stat.h>

namespace {

bool hasValue(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value;
}

bool codesetIsUtf8()
{
    const char* codeset = nl_langinfo(CODESET);
    return codeset && (strcasecmp(codeset, "UTF-8") == 0 || strcasecmp(codeset, "utf8") == 0);
}

} // namespace

void ProcessEnvironment::useUtf8Locale()
{
    // The locale the environment asks for, as Qt will apply it.
    std::setlocale(LC_ALL, "");
    if (codesetIsUtf8())
        return;
    const char* current = std::setlocale(LC_CTYPE, nullptr);
    std::string name = current ? current : "C";
    name = name.substr(0, name.find_first_of(".@"));
    // A variant, as ru_RU@euro, keeps no meaning in UTF-8; C and POSIX have C.UTF-8.
    const std::string candidates[]
        = { name == "C" || name == "POSIX" ? std::string("C.UTF-8") : name + ".UTF-8", "C.UTF-8", "C.utf8" };
    for (const std::string& candidate : candidates) {
        if (!std::setlocale(LC_CTYPE, candidate.c_str()) || !codesetIsUtf8())
            continue;
        // Qt applies the environment's locale again when it starts: the environment names it.
        ::setenv(hasValue("LC_ALL") ? "LC_ALL" : "LC_CTYPE", candidate.c_str(), 1);
        std::setlocale(LC_ALL, "");
        return;
    }
    std::setlocale(LC_ALL, "");
}

void ProcessEnvironment::keepWithoutSessionBus()
{
    if (hasValue("DBUS_SESSION_BUS_ADDRESS"))
        return;
    // The bus of a systemd user session, which the D-Bus libraries find by themselves.
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
        struct stat info
        {
        };
        const std::string socket = std::string(runtime) + "/bus";
        if (::stat(socket.c_str(), &info) == 0 && S_ISSOCK(info.st_mode))
            return;
    }
    // An address no library can connect to, and none starts a bus for.
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
}
