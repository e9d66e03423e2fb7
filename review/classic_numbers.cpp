#include "review/classic_numbers.h"

#include <clocale>

#ifdef Q_OS_WIN
// The C run-time's locale is the process's unless a thread asks for its own.
ClassicNumbersOnThisThread::ClassicNumbersOnThisThread()
    : thread_setting_(_configthreadlocale(_ENABLE_PER_THREAD_LOCALE))
    , numbers_before_(std::setlocale(LC_NUMERIC, nullptr))
{
    std::setlocale(LC_NUMERIC, "C");
}

ClassicNumbersOnThisThread::~ClassicNumbersOnThisThread()
{
    std::setlocale(LC_NUMERIC, numbers_before_.c_str());
    _configthreadlocale(thread_setting_);
}
#else
// The thread's locale as it stands, its numbers those of "C".
ClassicNumbersOnThisThread::ClassicNumbersOnThisThread()
    : classic_(newlocale(LC_NUMERIC_MASK, "C", duplocale(uselocale(static_cast<locale_t>(nullptr)))))
    , before_(uselocale(classic_))
{
}

ClassicNumbersOnThisThread::~ClassicNumbersOnThisThread()
{
    uselocale(before_);
    freelocale(classic_);
}
#endif
