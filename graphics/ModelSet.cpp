/*
 * Keeps landmark models by key and turns each frame's requests into drawing. AddModelFile appends
 * objects and notifies listeners; RequestDraw queues indexes, which Render consumes, stamping what
 * it drew with the frame number. ApplyBudget then compares those stamps with the current frame to
 * choose what to unload. The object and stamp vectors of a key run in parallel, so one index
 * serves both.
 */
#include "graphics/ModelSet.h"

#include <algorithm>

#include "base/CriticalSection.h"
#include "graphics/MatrixStack.h"
#include "graphics/ModelFile.h"
#include "graphics/ModelLoaderQueue.h"
#include "graphics/Rasterizer3D.h"

namespace {

ModelSet* g_instance = nullptr;

}  // namespace

ModelSet& ModelSet::Instance() {
    if (g_instance == nullptr) g_instance = new ModelSet();
    return *g_instance;
}

bool ModelSet::InstanceExists() { return g_instance != nullptr; }

void ModelSet::DeleteInstance() {
    delete g_instance;
    g_instance = nullptr;
}

bool ModelSet::AddModelFile(const std::string& fileName, int32_t key) {
    if (!files_.insert(fileName).second) return true;
    std::vector<std::unique_ptr<ModelObject>>& objects = models_[key];
    const size_t before = objects.size();
    const bool read = ReadModelFile(fileName, objects);
    // Keeps one stamp per object, since Render and ApplyBudget index both vectors alike.
    lastDrawn_[key].resize(objects.size(), 0);
    if (!read) return false;
    objectCount_ += static_cast<int32_t>(objects.size() - before);
    // The calls below run on a copy made under the lock, so a listener that adds or removes itself
    // does not disturb the loop.
    std::vector<ModelSetListener*> listeners;
    {
        ScopedCriticalSection lock(ModelLoader.modelsLock);
        listeners = listeners_;
    }
    for (ModelSetListener* listener : listeners) listener->OnModelsLoaded();
    return true;
}

void ModelSet::RequestDraw(int32_t index, int32_t key) {
    const auto it = models_.find(key);
    // Render indexes without checking again; this test suffices because a key's objects are only
    // ever appended.
    if (index < 0 || it == models_.end() || static_cast<size_t>(index) >= it->second.size()) {
        return;
    }
    requests_[key].push_back(index);
}

bool ModelSet::Render(const RenderState3D* state, Rasterizer3D& rasteriser, bool testVisibility) {
    if (state == nullptr) return false;
    RenderState3D s = *state;
    s.vertexTransform = static_cast<int32_t>(VertexTransform::kMatrix);
    MatrixStack::LoadIdentity();
    MatrixStack::LoadCamera(s.pose);
    for (auto& [key, indices] : requests_) {
        // std::unique drops only neighbouring repeats, hence the sort first: 4, 1, 4 becomes 1, 4.
        std::sort(indices.begin(), indices.end());
        indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
        std::vector<std::unique_ptr<ModelObject>>& objects = models_[key];
        std::vector<uint32_t>& lastDrawn = lastDrawn_[key];
        for (int32_t i : indices) {
            ModelObject& o = *objects[static_cast<size_t>(i)];
            if (o.kind != 0) {
                s.cull = true;
                s.cullInScreenSpace = true;
                // Not reset for kind 2: it keeps the sense of an earlier
                // kind-1 object of the frame.
                if (o.kind != 2) s.screenCullSense = 1;
            } else {
                s.cull = false;
                s.cullInScreenSpace = false;
            }
            MatrixStack::Push();
            // Stretches z about the pivot, which itself stays put: z 30 with pivot 10 and scale 2
            // gives 50.
            const double z = (o.z - s.zPivot) * s.zScale + s.zPivot;
            MatrixStack::Translate(static_cast<float>(o.x), 0.0f, static_cast<float>(z));
            MatrixStack::Multiply(o.transform);
            if (!testVisibility || o.IsVisible(s, rasteriser)) {
                o.Draw(s, rasteriser);
                // An object that failed the visibility test keeps its old stamp and goes on
                // ageing.
                lastDrawn[static_cast<size_t>(i)] = frame_;
            }
            MatrixStack::Pop();
        }
    }
    requests_.clear();
    // Must run before the frame number advances: what was just drawn then has age 0 and cannot be
    // unloaded.
    ApplyBudget();
    ++frame_;
    return true;
}

void ModelSet::ApplyBudget() {
    // The total is tested only here, so one pass may unload an object under several keys, but no
    // more than one under each.
    if (LoadedModelBytes() < kByteBudget) return;
    for (auto& [key, objects] : models_) {
        const std::vector<uint32_t>& lastDrawn = lastDrawn_[key];
        ModelObject* oldest = nullptr;
        uint32_t oldestAge = 0;
        for (size_t i = 0; i < objects.size(); ++i) {
            if (!objects[i]->HasLoadedPart()) continue;
            // Unsigned subtraction stays right when the frame number wraps: frame 2 less stamp
            // 0xFFFFFFFE is 4.
            const uint32_t age = frame_ - lastDrawn[i];
            if (oldest == nullptr || age > oldestAge) {
                oldest = objects[i].get();
                oldestAge = age;
            }
        }
        // At frame 10 an object last drawn in frame 5 stays, while one from frame 4 has age 6 and
        // goes.
        if (oldest != nullptr && oldestAge > static_cast<uint32_t>(kAgeLimitFrames)) {
            oldest->Unload();
        }
    }
}

std::vector<int32_t> ModelSet::Requested(int32_t key) const {
    const auto it = requests_.find(key);
    return it == requests_.end() ? std::vector<int32_t>() : it->second;
}

const std::vector<std::unique_ptr<ModelObject>>* ModelSet::Objects(int32_t key) const {
    const auto it = models_.find(key);
    return it == models_.end() ? nullptr : &it->second;
}

const std::vector<uint32_t>* ModelSet::LastDrawn(int32_t key) const {
    const auto it = lastDrawn_.find(key);
    return it == lastDrawn_.end() ? nullptr : &it->second;
}

void ModelSet::AddListener(ModelSetListener* listener) {
    ScopedCriticalSection lock(ModelLoader.modelsLock);
    // A listener added twice is stored once, so it gets one call per file.
    if (std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end()) {
        listeners_.push_back(listener);
    }
}

void ModelSet::RemoveListener(ModelSetListener* listener) {
    ScopedCriticalSection lock(ModelLoader.modelsLock);
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), listener), listeners_.end());
}
