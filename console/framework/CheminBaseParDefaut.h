// The base file proposed when the user chooses one.
#pragma once

#include <string>

// The most recent base of the last opened ones, else the documents folder with
// ASousCheminDefaut; "*" + AExtension stands for the file when it is a guess, and a
// guess is emptied when AVideSiDevine.
void CheminBaseParDefaut(std::string& AChemin, const std::string& AExtension, const std::string& ASousCheminDefaut,
                         bool AVideSiDevine);
