#pragma once

#include <array>
#include <cstddef>

// The best answer time in milliseconds for each word length from 1 to 50.
class RecordTable
{
public:
    static constexpr int NoRecord = 199999;
    static constexpr int Slots = 50;

    RecordTable() { m_slots.fill(NoRecord); }

    static bool hasSlot(int length) { return length >= 1 && length <= Slots; }
    int recordFor(int length) const { return m_slots.at(std::size_t(length - 1)); }
    void setRecord(int length, int milliseconds) { m_slots.at(std::size_t(length - 1)) = milliseconds; }

private:
    std::array<int, Slots> m_slots;
};
