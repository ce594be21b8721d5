// The relay's main settings file ("config.xcfg") as the operator wrote it, checked before
// any part of the relay reads or writes it (ports, the traces' rotation, nodes): a port
// that is no port stops the start (status 78) with the file untouched, and a node the
// relay does not know (a misspelt PARAMETRESSERVICENT) is named to the operator, not
// silently skipped.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "framework/application/DomXml.h"
#include "framework/core/RotationFichiers.h"

// Raises EParametresIncorrects for the first port the relay would read that is no port
// (the link's, the listening one, the announce's).
void VerifierPortsParametresRelais(IDOMElement ARacine, const std::string& AFichier);

// The size past which the relay's traces rotate and how many older copies stay:
// Journaux/TailleMaximaleTracesKo (KiB) and Journaux/NombreTracesConservees, the defaults
// when absent. EParametresIncorrects for a value that is no number in range.
TypeRotationFichiers LireRotationTraces(IDOMElement ARacine, const std::string& AFichier);

// One message per node the relay does not know: at the root, and inside the two nodes the
// operator writes by hand (the link to the main server, the listening settings).
// ATexte: the file as read, for the lines.
std::vector<std::string> NoeudsInconnus(IDOMElement ARacine, const std::string& AFichier, std::string_view ATexte);
