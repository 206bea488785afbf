#pragma once

// Faults put into the system calls of the program's file code, for the tests linked with
// SystemCallFaults.cpp: the linker sends the calls of every object in the test program to the
// functions there (-Wl,--wrap), which pass them on unchanged unless a test has armed one fault.
// Each fault concerns one file, found by its path, so nothing else the program does meets it.

#include <string>

namespace quorvane::testing::faults
{

/** fsync fails with EIO on any file whose name holds `namePart`, until disarmed. */
void failFsyncOn (const std::string& namePart);

/** The first file created (O_CREAT) whose name holds `namePart` is made by "another writer" just
    before the program's open, holding `bytes`; returns nothing, `collided()` says which path. */
void collideAtCreate (const std::string& namePart, const std::string& bytes);
std::string collided();

/** At the next open of exactly `path`, the file there is replaced by a FIFO first. */
void fifoAtOpen (const std::string& path);

/** At the first read of the file at `path`, `bytes` are appended to it first. */
void growAtRead (const std::string& path, const std::string& bytes);

/** Every rename of exactly `path` to another name fails with `errorNumber`, until disarmed: a file
    in a folder that is immutable, read-only or someone else's. */
void failRenameOf (const std::string& path, int errorNumber);

/** No fault any more. */
void disarm();

/** Disarms whatever fault is armed when the scope ends. */
struct ScopedFault
{
    ScopedFault() = default;
    ~ScopedFault() { disarm(); }
    ScopedFault (const ScopedFault&) = delete;
    ScopedFault& operator= (const ScopedFault&) = delete;
};

} // namespace quorvane::testing::faults
