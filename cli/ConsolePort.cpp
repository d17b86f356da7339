/*
 * Copies the command's four filter settings, which stay fixed for the port's life.
 */
#include "cli/ConsolePort.h"

ConsolePort::ConsolePort(const CollectCommand &command)
    : m_sourceFilter(command.sourceFilter), m_sourceIndex(command.sourceIndex),
      m_priceFilter(command.priceFilter), m_priceIndex(command.priceIndex)
{
}
