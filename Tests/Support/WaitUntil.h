#pragma once

#include "HangDeadline.h"

#include <QElapsedTimer>
#include <QTest>

#include <functional>

namespace morvena::test {

// Lets the event loop run until the condition holds or the time is up.
inline bool waitUntil(const std::function<bool()>& condition, int timeoutMS = hangDeadlineMS)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > timeoutMS)
            return false;
        QTest::qWait(20);
    }
    return true;
}

} // namespace morvena::test
