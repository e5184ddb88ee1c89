#pragma once
// Test classes register themselves with KORVANA_TEST(ClassName) after their definition; the
// folder's test executable runs one class (named as its first argument) or all of them, and
// CMake registers one CTest test per class.

#include <QObject>

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace testsupport {
using TestFactory = std::function<std::unique_ptr<QObject>()>;
std::map<std::string, TestFactory>& testRegistry();
bool registerTest(const char* name, TestFactory factory);
}  // namespace testsupport

#define KORVANA_TEST(Class)                                                                 \
    namespace {                                                                             \
    const bool Class##_registered = ::testsupport::registerTest(                            \
        #Class, [] { return std::unique_ptr<QObject>(new Class); });                         \
    }
