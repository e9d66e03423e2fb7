#pragma once
// The C library's numbers in the "C" locale's form, a decimal point, on the calling thread alone,
// for as long as the object lives. Libraries that write numbers with printf write the desktop
// locale's decimal comma otherwise (the program takes the desktop's locale, as Qt sets it up),
// and a file format that wants a point reads "46357,43" as 46357. Other threads keep their locale.

#include <QtGlobal>

#ifdef Q_OS_WIN
#include <string>
#else
#include <clocale>
#endif

class ClassicNumbersOnThisThread {
public:
    ClassicNumbersOnThisThread();
    ~ClassicNumbersOnThisThread();
    ClassicNumbersOnThisThread(const ClassicNumbersOnThisThread&) = delete;
    ClassicNumbersOnThisThread& operator=(const ClassicNumbersOnThisThread&) = delete;

private:
#ifdef Q_OS_WIN
    int thread_setting_;
    std::string numbers_before_;
#else
    locale_t classic_;
    locale_t before_;
#endif
};
