// A Callback that calls a member function of an object: lets a class run one
// of its own methods on a Thread without deriving from Callback.
#pragma once

#include "base/Callback.h"

template <typename T>
class MethodCallback : public Callback {
public:
    using Method = int (T::*)();

    MethodCallback(T* object, Method method) : object_(object), method_(method) {}

    int Invoke() override { return (object_->*method_)(); }

private:
    T* object_;
    Method method_;
};
