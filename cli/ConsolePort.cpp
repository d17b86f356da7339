#include "cli/ConsolePort.h"

ConsolePort::ConsolePort(const CollectCommand &command)
    : m_sourceFilter(command.sourceFilter), m_sourceIndex(command.sourceIndex),
      m_priceFilter(command.priceFilter), m_priceIndex(command.priceIndex)
{
}

void ConsolePort::showClosingMessage(const QByteArray &text)
{
    std::lock_guard lock(m_mutex);
    m_messages.append(text);
}

QByteArrayList ConsolePort::messages() const
{
    std::lock_guard lock(m_mutex);
    return m_messages;
}
