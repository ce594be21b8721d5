// The console's own option set and the wrappers the options editor lists: the
// console's set, and copies of an administered relay's library and common-product
// sets (the relay's dynamic-options manager fills and reads them through the
// wrapper's values, never the console's own globals).
#pragma once

#include "framework/application/OptionsWrapper.h"
#include "framework/core/OptionsKovalin.h"

struct TypeOptionsAdminServeur
{
  bool debug = false;
  bool ForcerVisibiliteBarre = false;
  // The password of the PFX files compiled into the console, in its enciphered
  // hexadecimal form; empty: the build's value.
  std::string MotDePasseCertificatsRessource = {};
};

extern TypeOptionsAdminServeur OptionsAdminServeur;
extern const TypeOptionsAdminServeur OptionsAdminServeurDefaut;

const TDeclGroupeOptions& DeclOptionsAdminServeur();

// Declared to the wrapper registry: its file is read at start-up.
class TOptionsWrapperAdminServeur : public TOptionsWrapperTable
{
  KV_CLASSE(TOptionsWrapperAdminServeur, TOptionsWrapperTable)
  TOptionsWrapperAdminServeur();
};

class TOptionsWrapperLibrairiesAS : public TOptionsWrapperTable
{
  KV_CLASSE(TOptionsWrapperLibrairiesAS, TOptionsWrapperTable)
  TOptionsWrapperLibrairiesAS();
  const TypeOptionsLibrairies& OptionsLibrairies() const { return FOptionsLibrairies; }

private:
  TypeOptionsLibrairies FOptionsLibrairies = OptionsLibrairiesDefaut;
};

class TOptionsWrapperCommunProduitsAS : public TOptionsWrapperTable
{
  KV_CLASSE(TOptionsWrapperCommunProduitsAS, TOptionsWrapperTable)
  TOptionsWrapperCommunProduitsAS();
  const TypeOptionsCommunProduits& OptionsCommunProduit() const { return FOptionsCommunProduit; }

private:
  TypeOptionsCommunProduits FOptionsCommunProduit = OptionsCommunProduitsDefaut;
};
