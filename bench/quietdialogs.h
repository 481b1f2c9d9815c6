#pragma once
// File dialogs for a window the benchmarks drive: nothing is ever chosen, and a message goes to
// stderr instead of a box that would block the run.

#include "app/filedialogs.h"

#include <cstdio>

namespace bench {

class QuietDialogs : public korvi::FileDialogs
{
public:
    std::optional<QString> openFile(QWidget *, const QString &, const QString &, const QString &) override
    {
        return {};
    }
    std::optional<QString> saveFile(QWidget *, const QString &, const QString &, const QString &) override
    {
        return {};
    }
    std::optional<QString> openPicture(QWidget *, const QString &, const QString &) override { return {}; }
    void showError(QWidget *, const QString &text) override
    {
        std::fprintf(stderr, "window: %s\n", qPrintable(text));
    }
};

} // namespace bench
