// The rules of the master libraries' settings that the zephrel tool applies as well, so that
// both read a setting the same way: the range of the SDO time-out. Standard C++ only, in this
// header: the tool includes it without linking any master code.
#pragma once

#include <cstdint>

namespace zephrel::masters {

// The SDO time-out, in milliseconds: a node that does not answer within a minute is gone.
constexpr std::uint32_t kSdoTimeoutMinMs = 1;
constexpr std::uint32_t kSdoTimeoutMaxMs = 60000;

}  // namespace zephrel::masters
