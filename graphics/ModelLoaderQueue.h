// The 3D-model loader's shared state, built before start-up: the queue of
// model files waiting to load with its lock and work signal, and the list of
// loaded models with its own lock (shared by the map view and the 3D
// drawers). Models load on first use on the drawing thread, so no loader
// thread is started here; one that is created later is deleted at exit.
#pragma once

#include <list>
#include <string>

#include "base/CriticalSection.h"
#include "base/Event.h"
#include "base/Thread.h"

struct ModelLoaderQueue {
    ModelLoaderQueue() = default;
    // Deletes the loader thread, when one was created.
    ~ModelLoaderQueue() { delete loaderThread; }
    ModelLoaderQueue(const ModelLoaderQueue&) = delete;
    ModelLoaderQueue& operator=(const ModelLoaderQueue&) = delete;

    CriticalSection queueLock;
    CriticalSection modelsLock;
    std::list<std::string> queue;   // model files waiting to load
    std::list<std::string> loaded;  // model files loaded
    Event work{true};               // auto-reset, not signalled
    Thread* loaderThread = nullptr;
};

extern ModelLoaderQueue ModelLoader;
