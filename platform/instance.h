#pragma once
// Single instance: the first process of a user listens on an abstract UNIX
// socket named after the product and the user; a later one connects, asks the
// first to bring its window to the front, and learns that it must not run.

#include <atomic>
#include <functional>
#include <string>
#include <thread>

namespace platform {

// "<product>.<uid>", or TROVIKA_INSTANCE_NAME when set (tests that start the
// program in parallel).
std::string InstanceName(const std::string& product);

class InstanceGuard {
public:
    // Claims the name. When another process (or guard) of the same user holds
    // it, asks that one to raise and stays passive. A name held under another
    // user id is passed over for "<name>.1", "<name>.2" ... (kNameSlots names
    // in all); when all are held by others, the guard is neither first nor
    // asked. onRaise runs on the guard's listening thread
    // for every raise request from the same user.
    InstanceGuard(const std::string& name, std::function<void()> onRaise);
    ~InstanceGuard();
    InstanceGuard(const InstanceGuard&) = delete;
    InstanceGuard& operator=(const InstanceGuard&) = delete;

    // True when this is the first instance.
    bool IsFirst() const { return listenFd_ >= 0; }
    // True when another instance was found and asked to raise.
    bool AskedToRaise() const { return asked_; }

    static constexpr int kNameSlots = 8;

private:
    void Listen();

    std::function<void()> onRaise_;
    int listenFd_ = -1;
    int wakeFd_ = -1;
    bool asked_ = false;
    std::thread listener_;
};

}  // namespace platform
