// The landmark 3D models of the opened maps, one process-wide set. Each
// map's model file is added under an integer key (the map's area index);
// while a map is drawn the renderer asks for single objects by key and index
// for the current frame, and Render draws them through the 3D rasteriser,
// then, when loaded model data exceeds the 1,000,000-byte budget, unloads
// per key the object that has gone longest (more than 5 frames) without
// being drawn. Listeners are told synchronously, on the calling thread,
// after a model file was read (there is no loader thread).
//
// Created on first use; deleted at shutdown after the map manager. Drawing
// thread only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "graphics/Mesh3D.h"

class Rasterizer3D;

class ModelSetListener {
public:
    virtual ~ModelSetListener() = default;
    virtual void OnModelsLoaded() {}
};

class ModelSet {
public:
    static constexpr int32_t kAgeLimitFrames = 5;
    static constexpr int32_t kByteBudget = 1000000;

    // The set, created on the first call.
    static ModelSet& Instance();
    static bool InstanceExists();
    // Deletes the set (its objects and their parts); nothing without one.
    static void DeleteInstance();

    ModelSet() = default;
    ModelSet(const ModelSet&) = delete;
    ModelSet& operator=(const ModelSet&) = delete;

    // True without reading when the file was added before (whether or not
    // it was read then); otherwise reads it, appending its objects under
    // key: true when read, false when the reader refused it.
    bool AddModelFile(const std::string& fileName, int32_t key);
    // Asks for object index of key in this frame; ignored for an index
    // outside the key's objects.
    void RequestDraw(int32_t index, int32_t key);
    // Draws the requested objects (each once, by ascending index; with
    // testVisibility only those whose bounds reach into the view), clears
    // the requests, applies the byte budget and counts the frame. False,
    // with nothing done, without a state.
    bool Render(const RenderState3D* state, Rasterizer3D& rasteriser, bool testVisibility);

    // The object indexes of key asked for since the last Render, in the
    // order asked (repeats kept); empty when none.
    std::vector<int32_t> Requested(int32_t key) const;
    // Objects read so far, all keys.
    int32_t ObjectCount() const { return objectCount_; }
    uint32_t Frame() const { return frame_; }
    // The objects under key, or null when none were added.
    const std::vector<std::unique_ptr<ModelObject>>* Objects(int32_t key) const;
    // The frame in which each object of key was last drawn (0 at first).
    const std::vector<uint32_t>* LastDrawn(int32_t key) const;

    // Listeners are not owned; a listener removes itself before it dies.
    void AddListener(ModelSetListener* listener);
    void RemoveListener(ModelSetListener* listener);

private:
    void ApplyBudget();

    std::map<int32_t, std::vector<std::unique_ptr<ModelObject>>> models_;
    std::map<int32_t, std::vector<int32_t>> requests_;
    std::map<int32_t, std::vector<uint32_t>> lastDrawn_;
    uint32_t frame_ = 0;
    int32_t objectCount_ = 0;
    std::set<std::string> files_;
    std::vector<ModelSetListener*> listeners_;
};
