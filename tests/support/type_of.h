// The dynamic type of an object. Inside typeid, an expression that calls
// something is evaluated (and clang warns about it); the reference this
// takes has nothing left to evaluate.
#pragma once

#include <typeinfo>

namespace testsupport {

template <class T>
const std::type_info& TypeOf(const T& object) {
  return typeid(object);
}

}  // namespace testsupport
