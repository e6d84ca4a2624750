#pragma once

// The measuring modes a user picks in the tool bar: object points (image points
// of the photo), definition points of a rectification, region bounds (the cut
// helper) and the rectification measurement (a point into object space). A
// mode pushes its own control on the controller and switches the digitizers on;
// leaving it pops the control, which brings back the previous one and its
// digitizer state.

#include "CutTool.h"

#include "measure/KaMeasureControl.h"

#include <functional>
#include <memory>

class KaMeasure;

enum class TarvoMeasureTool { None, ObjectPoints, DefinitionPoints, RegionBounds, Rectification };

class TarvoMeasureModes {
public:
    // changed is called when the cut helper edited or selected something.
    TarvoMeasureModes(KaMeasure& measure, std::function<void()> changed);
    ~TarvoMeasureModes();
    TarvoMeasureModes(TarvoMeasureModes const&) = delete;
    TarvoMeasureModes& operator=(TarvoMeasureModes const&) = delete;

    // Leaves the current mode and enters tool.
    void Select(TarvoMeasureTool tool);
    TarvoMeasureTool Current() const { return m_tool; }
    // The controller mode a tool measures in.
    static eKaMeasureMode ModeOf(TarvoMeasureTool tool);

    // The number the next point gets (the controller's), and setting it.
    void SetPointNumber(unsigned int number);

    // The cut helper while region bounds are measured; null otherwise.
    TarvoCutTool* Cut() const { return m_cut.get(); }

private:
    KaMeasure& m_measure;
    std::function<void()> m_changed;
    TarvoMeasureTool m_tool = TarvoMeasureTool::None;
    KaMeasureControl* m_control = nullptr; // the pushed control (owned by the stack)
    std::unique_ptr<TarvoCutTool> m_cut;
};
