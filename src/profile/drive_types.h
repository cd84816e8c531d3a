// Drive types: the model codes 0 to 4 given to Zephrel_AddMotor, which select the sequences of
// nearly every operation, and the report of a drive type an operation does not handle.
#pragma once

#include <cstdint>

namespace zephrel::profile {

constexpr std::uint16_t kHighestDriveType = 4;

constexpr bool is_drive_type(std::uint16_t drive_type)
{
    return drive_type <= kHighestDriveType;
}

// Shows "<operation> has no such case(<drive type>)" to the operator and returns when the box
// is closed; the caller then returns ZEPHREL_ERR_DRIVE_TYPE.
void report_no_such_case(const wchar_t* operation, std::uint16_t drive_type);

}  // namespace zephrel::profile
