#pragma once

#include <QWidget>

namespace qf {

// Form2, the window the updater shows while it replaces the program: the caption "Quillforge" and one
// frame with "Upgrading to next version, please wait.". Nothing in it acts.
class UpgradeWindow : public QWidget
{
    Q_OBJECT

public:
    explicit UpgradeWindow(QWidget* parent = nullptr);

    // 3672 x 816 twips at 15 twips a pixel.
    static constexpr int Width = 245;
    static constexpr int Height = 54;

protected:
    void showEvent(QShowEvent* event) override;
};

} // namespace qf
