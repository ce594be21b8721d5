// A concentrator that marshals each call through the bytes of a request and a response
// to a target served in the same process, as a proxy and an invocable service would.
#pragma once

#include "framework/core/BinaryFormatter.h"
#include "framework/core/ConcentrateurDInterface.h"
#include "framework/core/Flux.h"

class TConcentrateurEnBoucle : public TConcentrateurDInterface
{
public:
  TConcentrateurEnBoucle(IInfoServiceInvocable* ADescription, IInterface* ACible, bool ACompte = true)
      : TConcentrateurDInterface(ADescription, ACompte), FCible(ACible)
  {
  }

  std::int32_t TraiterAppel(std::int32_t AIndice, TAppel& AAppel) override
  {
    if (AIndice < 3) return TConcentrateurDInterface::TraiterAppel(AIndice, AAppel);
    TInfoMethodeServiceInvocable* m = DescriptionLocale()->GetMethode(AIndice);
    TConteneursAppel appelant(m, false);
    FRequete.Clear();
    {
      TPossede<TBinaryFormatter> f(Nouveau<TBinaryFormatter>(&FRequete, false));
      m->EcrireRequete(AAppel, appelant.Conteneurs(), f.get(), TFSTout::Classe());
    }
    Servir(m, AIndice);
    FReponse.SetPosition(0);
    {
      TPossede<TBinaryFormatter> f(Nouveau<TBinaryFormatter>(&FReponse, false));
      m->LireReponse(AAppel, appelant.Conteneurs(), f.get(), TFSTout::Classe());
    }
    return m->TaillePile();
  }

  TBytes Requete() const { return FRequete.ToBytes(); }
  TBytes Reponse() const { return FReponse.ToBytes(); }

private:
  // The called side: containers read from the request, the target called, the response written.
  void Servir(TInfoMethodeServiceInvocable* AMethode, std::int32_t AIndice)
  {
    TConteneursAppel appele(AMethode, true);
    FRequete.SetPosition(0);
    {
      TPossede<TBinaryFormatter> f(Nouveau<TBinaryFormatter>(&FRequete, false));
      AMethode->LireRequete(appele.Conteneurs(), f.get(), TFSTout::Classe(), appele.Adresses());
    }
    TAppel appel{appele.Adresses().data(), static_cast<std::int32_t>(appele.Adresses().size())};
    TransmettreAppel(FCible.get(), AIndice, appel);
    FReponse.Clear();
    TPossede<TBinaryFormatter> f(Nouveau<TBinaryFormatter>(&FReponse, false));
    AMethode->EcrireReponse(appele.Conteneurs(), f.get(), TFSTout::Classe());
  }

  TRef<IInterface> FCible;
  TMemoryStream FRequete;
  TMemoryStream FReponse;
};
