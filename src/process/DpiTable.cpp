#include "process/DpiTable.h"

#include <array>

namespace qf {
namespace {

constexpr std::array<DpiEntry, 8> kDpiTable{{
    {0, 0, nullptr},
    {1, 96, L"96 (100%)"},
    {2, 120, L"120 (125%)"},
    {3, 144, L"144 (150%)"},
    {4, 168, L"168 (175%)"},
    {5, 192, L"192 (200%)"},
    {6, 240, L"240 (250%)"},
    {7, 288, L"288 (300%)"},
}};

}  // namespace

std::span<const DpiEntry> DpiTable() { return kDpiTable; }

int IsValidDpi(int value) {
    for (const DpiEntry& entry : kDpiTable)
        if (entry.value == value) return value;
    return 0;
}

}  // namespace qf
