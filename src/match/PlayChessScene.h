#pragma once

// The match screen "PlayChessScene". For now a plain screen that tells whether it was opened to
// resume a running match; the board and the match controller are added to it.

#include "platform/scenes/IScene.h"
#include "platform/ui/Elements.h"

namespace pavonex::match {

class PlayChessScene : public scenes::IScene
{
    Q_OBJECT
    Q_PROPERTY(pavonex::ui::TextElement *titleText MEMBER titleText CONSTANT)
    Q_PROPERTY(pavonex::ui::TextElement *resumeText MEMBER resumeText CONSTANT)
public:
    explicit PlayChessScene(ui::UiElement *parent = nullptr);

    // Reads the resume flag of the client state; every later hub login of this run announces
    // itself as a reconnection.
    void Start() override;

    bool resumed() const { return resumed_; }

    ui::TextElement *const titleText;
    ui::TextElement *const resumeText;

private:
    bool resumed_ = false;
};

} // namespace pavonex::match
