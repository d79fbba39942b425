// The program's services for start-up tests that run the whole start-up
// sequence without a skin or POI categories: messages are recorded as
// "text/caption" instead of shown, and the main view runs the test's own
// function in place of the map screen.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/Application.h"
#include "app/ProgramServices.h"

class StartupProgram : public ProgramServices {
public:
    explicit StartupProgram(std::function<void(StartupProgram&)> mainView)
        : mainView_(std::move(mainView)) {}
    bool CheckSkinResources() override { return true; }
    bool SelectSkin(const std::string&) override { return true; }
    int PoiCategoryCount() override { return 1; }
    int ShowMessage(int text, int, int, int caption, int, bool) override {
        messages.push_back(std::to_string(text) + "/" + std::to_string(caption));
        return 0;
    }
    int RunMainView() override {
        reachedMainView = true;
        mainView_(*this);
        return 0;
    }

    std::vector<std::string> messages;
    bool reachedMainView = false;

private:
    std::function<void(StartupProgram&)> mainView_;
};

// Runs the whole start-up with `mainView` in place of the map screen, then
// the shutdown; false when the start-up did not reach the main view, with
// the messages it showed in `messages`.
inline bool RunStartupProgram(std::function<void(StartupProgram&)> mainView,
                              std::vector<std::string>& messages) {
    auto program = std::make_unique<StartupProgram>(std::move(mainView));
    StartupProgram* p = program.get();
    Application::Create(nullptr, 0, "", std::move(program));
    Application::Current()->Run();
    const bool reached = p->reachedMainView;
    messages = p->messages;
    Application::Shutdown();
    return reached;
}
