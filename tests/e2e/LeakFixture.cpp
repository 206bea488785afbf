// Leaks one block, where its argument says: "libdb", an environment asked of libdb and never given
// back, as JACK's client library leaks it when it cannot open JACK's metadata store; "own", a block
// of its own. Built with the sanitizers, it shows what LeakSanitizer's options let through.

#include <cstdlib>
#include <cstring>

extern "C" int db_env_create (void** environment, unsigned int flags);

namespace
{
    void* volatile leaked = nullptr;

    // The block's address must not stay on the stack, where LeakSanitizer would find it still held.
    [[gnu::noinline]] void* libdbEnvironment()
    {
        void* environment = nullptr;
        return db_env_create (&environment, 0) == 0 ? environment : nullptr;
    }

    [[gnu::noinline]] void clearStack()
    {
        volatile char stack[4096];
        for (auto& byte : stack)
            byte = 0;
    }
}

int main (int argc, char** argv)
{
    if (argc != 2)
        return 2;
    if (std::strcmp (argv[1], "libdb") == 0)
    {
        leaked = libdbEnvironment();
        if (leaked == nullptr)
            return 3;
    }
    else if (std::strcmp (argv[1], "own") == 0)
    {
        leaked = std::malloc (64);
    }
    else
    {
        return 2;
    }
    leaked = nullptr;
    clearStack();
    return 0;
}
