#pragma once

#include "core/JobMessage.h"

class ItemTable;
class WindowPort;

// Tells the user that the job (刷新, 刷新库存) was stopped before its end: the progress bar
// stands at its end, as after any job, the label counts the rows the table keeps, and a box
// says so, since a stopped job would otherwise look like one that ended normally.
void reportStoppedJob(const ItemTable &table, WindowPort &window, JobMessage::Job job);
