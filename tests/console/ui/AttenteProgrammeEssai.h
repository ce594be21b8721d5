// The wait a graphical program registers: the event-loop wait on a loop as IAttente and the
// forms' modal waits (disabled forms, the wait cursor) as IFenetresAttenteModale, both in the
// extension dictionary while it lives.
#pragma once

#include "console/ui/panels/DesactivateurFenetres.h"
#include "framework/application/AttenteBoucleApplication.h"
#include "framework/application/I_FenetresAttenteModale.h"
#include "framework/core/DictionnaireExtensions.h"

class TAttenteProgrammeEssai
{
public:
  explicit TAttenteProgrammeEssai(IBoucleEvenements* ABoucle) : Attente(NouveauRef<TAttenteBoucleApplication>(ABoucle))
  {
    TSingletonDictionnaireExtensions::AjouterExtension(IAttente::IID, TRef<IInterface>(Attente.get()));
    TSingletonDictionnaireExtensions::AjouterExtension(IFenetresAttenteModale::IID, CreerFenetresAttenteModale());
  }
  ~TAttenteProgrammeEssai()
  {
    TSingletonDictionnaireExtensions::SupprimerExtension(IFenetresAttenteModale::IID);
    TSingletonDictionnaireExtensions::SupprimerExtension(IAttente::IID);
  }
  TAttenteProgrammeEssai(const TAttenteProgrammeEssai&) = delete;
  TAttenteProgrammeEssai& operator=(const TAttenteProgrammeEssai&) = delete;

  TRef<TAttenteBoucleApplication> Attente;
};
