#pragma once

#include "platform/report/ReportEngine.h"

#include <atomic>
#include <functional>

class QPrinter;

// Prints pages first..last (from 0; -1: to the end) of a laid-out report,
// each page at the paper's full size. Returns false with *error when the
// printer could not start; a stop ends the job after the page being printed.
bool PrintReport(const ReportEngine &engine, QPrinter &printer, int firstPage, int lastPage, QString *error,
                 const std::atomic<bool> *stop = nullptr, const std::function<void(int done, int total)> &progress = {});
