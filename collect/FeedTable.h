#pragma once

#include <QByteArray>

#include <array>

// The feed addresses found on the index page, kept from one collection to the next; a
// collection reads only the slots it wrote itself. Slots are numbered 1 to SlotCount; an empty
// text is an empty slot.
class FeedTable
{
public:
    static constexpr int SlotCount = 100;

    QByteArray slot(int k) const { return valid(k) ? m_slots[k - 1] : QByteArray(); }
    void setSlot(int k, const QByteArray &address)
    {
        if (valid(k))
            m_slots[k - 1] = address;
    }

private:
    static bool valid(int k) { return k >= 1 && k <= SlotCount; }

    std::array<QByteArray, SlotCount> m_slots;
};
