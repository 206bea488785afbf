// Leaks one block, where its argument says: "libdb", an environment asked of libdb and never given
// back, as JACK's client library leaks it when it cannot open JACK's metadata store; "libdbus", a
// message allocated inside libdbus, a library whose name begins as libdb's does; "own", a block of its
// own. Built with the sanitizers, it shows what LeakSanitizer's options let through.

#include <cstdlib>
#include <cstring>

#include <dlfcn.h>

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

    // Loaded at run time: the program links no D-Bus, and only the library's name matters here.
    [[gnu::noinline]] void* libdbusBlock()
    {
        auto* library = dlopen ("libdbus-1.so.3", RTLD_NOW);
        if (library == nullptr)
            return nullptr;
        // A message is allocated inside the library; its plain allocator would tail-call malloc and
        // leave no frame of the library's on the stack.
        using NewMessage = void* (*) (int type);
        auto newMessage = reinterpret_cast<NewMessage> (dlsym (library, "dbus_message_new"));
        constexpr int methodCall = 1;
        return newMessage != nullptr ? newMessage (methodCall) : nullptr;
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
    else if (std::strcmp (argv[1], "libdbus") == 0)
    {
        leaked = libdbusBlock();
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
