// The in-place input in progress: lists and grids open a small field over a cell,
// register it here and read here how the input ended. While a field is registered, a
// click anywhere outside it validates the input ("click elsewhere") and is held back; a left
// click is given to its target once the input is over.
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>

#include "framework/core/ClasseFinalisable.h"
#include "framework/core/Interfaces.h"

class QWidget;

enum TEtatSaisie : std::uint8_t
{
  esInit,
  esAnnulation,
  esError,
  esValidationParClavier,
  esValidationParClickAilleurs,
  esValidationParSortirSiEnSaisie
};

// The key that ends an input (also the kind a list's edit procedure gives back).
enum TypeToucheDeValidation : std::uint8_t
{
  tvAucune,
  tvRetour,
  tvTabulationAvant,
  tvTabulationArriere,
  tvFlecheHaut,
  tvFlecheBas,
  tvDebut,
  tvFin,
  tvPageHaut,
  tvPageBas,
  tvFlecheGauche,
  tvFlecheDroite
};

class IControleDynamiqueSaisie : public virtual IInterface
{
public:
  KV_INTERFACE("{58366D2B-98DB-4F02-993B-22A3F5383FA0}")
  // The field is shown: input is in progress.
  virtual bool EnSaisie() = 0;
  // Its widget; the registration ends by itself when that widget is destroyed.
  virtual QWidget* Handle() = 0;
  virtual bool EstVide() = 0;

protected:
  ~IControleDynamiqueSaisie() = default;
};

using TypeFonctionTestEnSaisie = std::function<bool()>;

class TSingletonGestionSaisies : public TClasseFinalisable
{
public:
  static TEtatSaisie EtatSaisie();
  // esInit clears ValidationParClavier, esValidationParClavier sets it.
  static void SetEtatSaisie(TEtatSaisie AEtat);
  static bool ValidationParClavier();

  // The answer of TestEnSaisie (by default: a field is registered and in input).
  static bool EstEnSaisie();
  // When in input: the state becomes esAnnulation (AAbandonner) or
  // esValidationParSortirSiEnSaisie, and the field's owner closes the field. Returns
  // whether input was in progress; without it the state is left alone.
  static bool SortirSiEnSaisie(bool AAbandonner);

  // A field: registered, state esInit, clicks outside it watched. nil: the watch ends
  // and the field is released.
  static void AffecterControleDynamiqueSaisie(IControleDynamiqueSaisie* AControle);
  static IControleDynamiqueSaisie* ControleDynamiqueSaisie();

  static const TypeFonctionTestEnSaisie& TestEnSaisie();
  // An empty function puts the default test back.
  static void SetTestEnSaisie(TypeFonctionTestEnSaisie ATest);
};
