// What the page shows and sends, in the programs' own terms, so that the page's scripts hold no
// fact of the core's: the choices as the command lines spell them, the lines themselves, the
// download names and the constants the controls are built from.
#pragma once

#include <map>
#include <string>

#include "web/logo_workshop.h"

// The page's record of choices: each option's value under its page name, as the command line
// writes it, a switch that is on as "on" and one that is off as ""; one left out keeps its
// default.
using PageChoices = std::map<std::string, std::string>;

// False, with the reason, for a value the programs would refuse.
bool toLogoChoices(const PageChoices& page, LogoChoices& choices, std::string& error);

// What is open: a picture to make a logo from, or a logo (or its dumps) to look at.
enum class OpenKind { kPicture, kLogo };

// The downloads' name without extension: the file's stem, kept to what every shell takes as it
// is, with -logo after a picture's.
std::string downloadBase(const std::string& fileName, OpenKind kind);

// The command lines that write what the page offers, one a line.
std::string commandLines(const std::string& fileName, OpenKind kind, const LogoChoices& choices);

// What a composed screen is, for the page to state beside the downloads: the picture as fitted
// (0 by 0 for an opened logo), the lines the logo covers (for an opened logo, 400 when nothing is
// past them) and the size of its .lgo in bytes.
struct PageResult {
  unsigned fittedWidth = 0;
  unsigned fittedHeight = 0;
  unsigned lines = 0;
  unsigned logoBytes = 0;
};

PageResult describeResult(const LogoWorkshop& workshop);

// Failures in plain words first, what is wrong included; the programs' own line, where there is
// one, after a line break.
std::string emptyFileMessage(const std::string& fileName);
std::string damagedLogoMessage(InputDefect::Damage damage, const std::string& programLine);
std::string damagedDumpsMessage(InputDefect::Damage damage, const std::string& programLine);

// The constants as one JSON object: the 16 colours (0xRRGGBB) and their names; the choices'
// controls in the order the page shows them, from the options' table, in boxes (a legend, an id and
// the controls, each with its page name, words, kind, default and values); the page names of the
// choice that rules out the dumps and of the one the comparison sets another value of; the
// extensions of the downloads; the screen's width and lines, the logo's lines without and with the
// full screen; and the line the programs print when memory runs out, for the page to show when its
// core does.
std::string pageConstants();
