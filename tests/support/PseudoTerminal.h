// A pseudo-terminal pair for serial-port tests: the test writes into the
// master what a receiver would send, and the code under test opens the
// slave by its path (through TROVIKA_COMn).
#pragma once

#include <string>
#include <string_view>

class PseudoTerminal {
public:
    // Opens the master; Ok() tells whether it worked.
    PseudoTerminal();
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    bool Ok() const { return master_ >= 0; }
    const std::string& SlavePath() const { return slavePath_; }
    // Writes all of `bytes`, waiting for room; false when the write failed.
    bool Write(std::string_view bytes);
    // Writes what the terminal has room for now, without waiting: the bytes
    // written (0 when it is full), -1 when the write failed.
    int Offer(std::string_view bytes);
    // The line speed the slave's user set (read through the master, which
    // shares the line settings); 0 when unknown.
    int Baud() const;
    // Bytes written into the master that the slave has not read yet.
    int Pending() const;
    // Closes the master: the slave's reader sees the device vanish.
    void CloseMaster();

private:
    int master_ = -1;
    // Keeps the slave side from hanging up while the code under test has it
    // closed in between.
    int slaveHold_ = -1;
    std::string slavePath_;
};
