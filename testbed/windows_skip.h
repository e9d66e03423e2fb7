#pragma once
// A test that cannot run as a Windows program says why and is skipped there; ctest lists it as
// skipped, so what the Windows run leaves out stays in sight.

#include <gtest/gtest.h>

#include <QtGlobal>

#ifdef Q_OS_WIN
#define SKIP_ON_WINDOWS(reason) GTEST_SKIP() << "not run on Windows: " << (reason)
#else
#define SKIP_ON_WINDOWS(reason) static_cast<void>(0)
#endif

// The report tests read the PDF back with pdftotext, a Linux program of poppler-utils.
inline constexpr const char* NEEDS_PDFTOTEXT = "the report is read back with pdftotext, a Linux program";
