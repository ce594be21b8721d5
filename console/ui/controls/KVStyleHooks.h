// Which controls the theme paints and which paint themselves. Under the console's style
// sheets a library class is either painted by its own code (the edits, the progress
// bar) or left to the Fusion style with the theme's palette. One table says which, per
// class; each registration is counted, so that a class registered by several units is
// known until the last of them removes it.
#pragma once

#include <cstdint>
#include <string>

class QWidget;

enum class TPeintureStyle : std::uint8_t { ParSonCode, ParFusion };

struct TStyleHook
{
  std::string Nom;  // the hook's name, as the form descriptions know it
  TPeintureStyle Peinture = TPeintureStyle::ParFusion;
};

// A second registration of a class keeps the first hook and counts one more.
void EnregistrerStyleHook(const std::string& AClasse, const TStyleHook& AHook);
// One registration less; the class is forgotten at the last. Nothing for an unknown class.
void RetirerStyleHook(const std::string& AClasse);
// False, AHook unchanged, when the class is not registered.
bool StyleHookDe(const std::string& AClasse, TStyleHook& AHook);
std::int32_t CompteStyleHook(const std::string& AClasse);

// What a control of a registered class does at construction: left to Fusion, it takes the
// palette the theme in use installed (light or dark), so that a coloured parent does not leak into
// it; painted by its own code, nothing. Nothing for an unregistered class or without a theme.
void AppliquerStyleHook(QWidget* AWidget, const std::string& AClasse);

// Registers the rows of a table for the life of the object (a unit's start and end).
class TEnregistrementStyleHooks
{
public:
  struct TLigne
  {
    const char* Classe;
    const char* Hook;
    TPeintureStyle Peinture;
  };
  template <std::size_t N>
  explicit TEnregistrementStyleHooks(const TLigne (&ALignes)[N]) : FLignes(ALignes), FNombre(N)
  {
    Enregistrer();
  }
  ~TEnregistrementStyleHooks();
  TEnregistrementStyleHooks(const TEnregistrementStyleHooks&) = delete;
  TEnregistrementStyleHooks& operator=(const TEnregistrementStyleHooks&) = delete;

private:
  void Enregistrer();
  const TLigne* FLignes;
  std::size_t FNombre;
};
