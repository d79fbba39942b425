// The traffic events along the current route, nearest first as the route
// runs: each row shows the event's kind, its distance along the route, its
// symbol and the road with its names. The search runs in steps on a 20 ms
// timer behind an hourglass so the screen opens at once; the list can be
// used once the search ended; a search that found nothing says so over the
// list. Leaving stops the search. The Delete button is enabled while a row
// is selected and does nothing yet. UI thread only.
#pragma once

#include <functional>
#include <memory>

#include "ui/StdDialog.h"

class Clepsydra;
class Label;
class ListBox;
class RouteTrafficList;

class TrafficEventListDlg : public StdDialog {
public:
    static constexpr int kDeleteId = 5;
    static constexpr int kListId = 6;
    static constexpr int kStepMs = 20;
    static constexpr int32_t kSegmentsPerStep = 100;
    static constexpr int32_t kNoEventsText = 31242;

    // A finder over the map's sources and the route from the vehicle's
    // position, walking kSegmentsPerStep route segments; null when there is
    // no route to search.
    using Prepare = std::function<std::unique_ptr<RouteTrafficList>()>;

    explicit TrafficEventListDlg(Prepare prepare);
    ~TrafficEventListDlg() override;

    int OnCreate() override;
    // Starts the search afresh: the list emptied, the hourglass shown, the
    // first step at once, the timer for the rest.
    void UpdateBars() override;
    // Centres the hourglass.
    void OnLayout() override;
    void OnControlEvent(UiElement* sender, int code) override;
    void OnBack() override;
    void OnBackBack() override;
    // One search step.
    void OnTimer() override;

    bool Searching() const { return searching_; }
    ListBox* List() const { return list_; }
    LabelButton* DeleteButton() const { return delete_; }
    Clepsydra* Hourglass() const { return clepsydra_; }
    // "No traffic events on the route", shown once a search found none.
    Label* EmptyNote() const { return empty_; }

private:
    void Step();
    void StopSearch();

    Prepare prepare_;
    std::unique_ptr<RouteTrafficList> finder_;
    bool searching_ = false;
    bool stepped_ = false;
    size_t shown_ = 0;
    ListBox* list_ = nullptr;
    LabelButton* delete_ = nullptr;
    Clepsydra* clepsydra_ = nullptr;
    Label* empty_ = nullptr;
};
