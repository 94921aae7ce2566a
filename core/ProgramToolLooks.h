#pragma once

namespace ProgramToolLooks {

// Gives the program's tools their images and, where the design's caption is not a French text
// for the user (its captions stay: the personalisation files name them), their tips: the main
// window's toolbars and menus, the article, group and report windows. Images are names of the
// desktop's icon theme, with drawn swatches and labels where the theme has nothing that fits.
void Register();

} // namespace ProgramToolLooks
