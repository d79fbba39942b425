// The one-method interface that a Thread runs.
#pragma once

class Callback {
public:
    virtual ~Callback() = default;
    // For a Thread the result is ignored.
    virtual int Invoke() = 0;
};
