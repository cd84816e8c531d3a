// A fixture for tests of the functions that address drives: it puts drives of a given type on
// an initialised board of the simulated master and sets the transmit PDO data they report.
//
//   class MyTest : public DriveTest {};    // board 0 initialised under master type 3
//   add_drive(5, 1);                      // node 5, drive type 1, registered and ready
//   set_tx_pdo1(5, 1000, 0x0237);         // position 1000, statusword 0x0237
//   EXPECT_EQ(traffic(), (Calls{...}));   // only what the test did since add_drive
#pragma once

#include "library_fixture.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zephrel::testing {

class DriveTest : public LibraryTest {
protected:
    // Initialises board 0 under master type 3 (DriveTest(false): no board at all).
    explicit DriveTest(bool init_board = true) : init_board_(init_board) {}
    void SetUp() override;

    // Adds node on board as drive_type and initialises it with event_time, so that it is
    // registered and ready; then forgets the calls both simulated masters recorded and the
    // message boxes shown so far, and restarts the scripts' call counting, so that a script's
    // k-th call is the k-th one after add_drive. The board must be initialised.
    void add_drive(std::uint8_t node, std::uint16_t drive_type, std::uint8_t board = 0,
                   std::uint16_t event_time = 10);

    // Transmit PDO 1 (0x180 + node): position, statusword and, for drive types 1 and 3, the
    // alarm code; transmit PDO 2 (0x280 + node): velocity, torque and, for drive types 1 and 3,
    // the digital outputs. Set in both simulated masters, little-endian.
    void set_tx_pdo1(std::uint8_t node, std::int32_t position, std::uint16_t statusword,
                     std::uint16_t alarm = 0, std::uint8_t board = 0);
    void set_tx_pdo2(std::uint8_t node, std::int32_t velocity, std::int16_t torque,
                     std::uint16_t outputs = 0, std::uint8_t board = 0);

    // Forgets the calls both simulated masters recorded and restarts the scripts' counting.
    void clear_calls();

    // Texts of the message boxes shown since the last add_drive.
    std::vector<std::wstring> messages() const;

private:
    bool init_board_;
    std::size_t messages_seen_ = 0;
};

}  // namespace zephrel::testing
