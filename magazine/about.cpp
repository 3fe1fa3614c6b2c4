// The About box over the contents screen.
#include "images/images.h"
#include "magazine/magazine.h"
#include "toolkit/toolkit.h"

namespace magazine {

namespace {
constexpr int kSaveX1 = 159, kSaveY1 = 66, kSaveX2 = 483, kSaveY2 = 390;
constexpr int kWinX1 = 169, kWinY1 = 96, kWinX2 = 473, kWinY2 = 370;
constexpr int kPictureX = 167, kPictureY = 97;
constexpr int kGoBackX = 407, kGoBackY = 326;
}  // namespace

// The call blocks until the close box or the icon button is clicked, then puts back the pixels it
// covered.
void ShowAboutBox() {
  auto& tk = toolkit::S();
  // The saved area extends past the panel by 10 pixels left and right, 30 above and 20 below. The
  // restore must use these same corners and the same file.
  toolkit::SaveScreenToFile(kSaveX1, kSaveY1, kSaveX2, kSaveY2, kSwapFile);
  tk.WithCloseBox = true;
  toolkit::DrawPanel(kWinX1, kWinY1, kWinX2, kWinY2, "About Veltmoor");
  tk.WithCloseBox = false;
  toolkit::HidePointer();
  platform::graph::PutImage(kPictureX, kPictureY, images::AboutPicture(), platform::graph::PutMode::Copy);
  toolkit::ShowPointer();
  for (;;) {
    toolkit::CheckCloseBox(kWinX1, kWinY1);
    // Both checks report through the shared ButtonClicked, so it is read before the next check
    // runs.
    if (tk.ButtonClicked) break;
    toolkit::CheckIconButton(kGoBackX, kGoBackY);
    if (tk.ButtonClicked) break;
  }
  toolkit::RestoreScreenFromFile(kSaveX1, kSaveY1, kSaveX2, kSaveY2, kSwapFile);
}

}  // namespace magazine
