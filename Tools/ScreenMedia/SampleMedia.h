// The sample disc's screen media, made from generated images and DejaVu Sans:
//
//   Media/<sequence>_<code>.lte   "default", the test maps' ("Menu_map",
//                                 "DiscTestMap", "Entry") and the intro's four
//                                 ("OrbRemote", "OrbRemote_Widescreen", "legal",
//                                 "SideStick") in EN, FR, DE, IT, ES and NL; one
//                                 layer of each follows the load's progress
//   Media/CaptionFont.gxf         the caption font (Platform/Media/FNT.h)
//   Media/Icon-HomeButtonMenu_is_not_available.tpl   the home menu's ban icon
//   HomeMenu.umd                  the home menu's archive: the symbol list, the
//                                 module file naming the built-in menu, its sound
#pragma once

#include "Tools/ScreenMedia/LoadingSequenceFile.h"

#include <cstdint>
#include <string>
#include <vector>

// The loading sequence of that name as the sample disc has it.
FLteSequence SampleLoadingSequence(const std::string& Name);
// The ban icon's TPL file: one 64 x 64 RGB5A3 image.
std::vector<uint8_t> SampleBanIconFile();
// The ROM font image and the caption font file from DejaVu Sans; false with
// Error when the font cannot be rasterised.
bool SampleROMFontImage(std::vector<uint8_t>& Out, std::string& Error);
bool SampleCaptionFontFile(std::vector<uint8_t>& Out, std::string& Error);
// A module file (Platform/Media/RSO.h) naming Module with a data block of Bss bytes.
std::vector<uint8_t> RsoModuleFile(const std::string& Module, uint32_t Bss);
// The home menu's packed archive; Module names the module its module file names.
std::vector<uint8_t> SampleHomeMenuArchive(const std::string& Module = "OrbHomeMenu");
// Writes every file above into the disc's root directory.
bool WriteSampleMedia(const std::string& DiscRoot, std::string& Error);
