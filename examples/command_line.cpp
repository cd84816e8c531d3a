#include "command_line.h"

#include <cstdio>
#include <cstring>

bool answer_help_or_version(int argc, char** argv, const char* program, const char* usage)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::printf("usage: %s", usage);
            return true;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            // The version of the project's build, the one the library and the package carry.
            std::printf("%s %s\n", program, ZEPHREL_PROJECT_VERSION);
            return true;
        }
    }
    return false;
}

bool is_option(const char* argument)
{
    return argument[0] == '-' && argument[1] != '\0';
}

int refuse_unknown_option(const char* program, const char* option)
{
    std::fprintf(stderr, "%s: unknown option '%s' (%s --help shows the usage)\n", program, option,
                 program);
    return kUsageExitStatus;
}
