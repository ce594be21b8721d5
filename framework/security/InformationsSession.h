// What a session's program is: one information object per kind of session, kept among
// the session's lasting extensions under the GUID of its interface.
#pragma once

#include "framework/application/GenreApplication.h"
#include "framework/application/Version.h"
#include "framework/core/ObjetInterfacable.h"
#include "framework/core/ProduitKovalin.h"
#include "framework/transport/DonneesAnnexesComposees.h"
#include "framework/transport/Type_ResultatReponseLogin.h"

// A reference is enough for the readers declared below; the source file includes the full
// definition.
class TDictionnaireExtensions;

class IInformationsSessionApplicative : public virtual IInterface
{
public:
  // This GUID is also the lookup key in the dictionary, so storing and reading must agree on it.
  KV_INTERFACE("{76A9EDBD-EE28-45B0-A161-A154380EED4D}")
  virtual TypeProduitKovalin GetGenreProduit() = 0;
  virtual TypeGenreApplicationKovalin GetGenreApplication() = 0;
  virtual TypeVersion GetVersion() = 0;
};

// Repeats the three getters of the applicative interface without deriving from it: an executable
// client's object is not found under the applicative GUID, and the reverse holds too.
class IInformationsSessionClientExecutable : public virtual IInterface
{
public:
  KV_INTERFACE("{A0C68666-248B-4A29-BFD0-222A243F4864}")
  virtual TypeProduitKovalin GetGenreProduit() = 0;
  virtual TypeGenreApplicationKovalin GetGenreApplication() = 0;
  virtual TypeVersion GetVersion() = 0;
  virtual TypeModeDeLogin GetModeDeLogin() = 0;
  virtual std::string GetNomPoste() = 0;
  virtual bool GetConnexionDirecte() = 0;
  virtual TGUID GetIdentifiantPasserelle() = 0;
  // The connection becomes direct through that gateway.
  virtual void DefinirIdentifiantPasserelle(const TGUID& AIdentifiant) = 0;
};

// Fixed once built: there is no setter, and the getters hand out copies.
class TInformationsSessionApplicative : public TObjetInterfacable, public virtual IInformationsSessionApplicative
{
  KV_CLASSE(TInformationsSessionApplicative, TObjetInterfacable)
  KV_INTERFACES(IInformationsSessionApplicative)
  TInformationsSessionApplicative(TypeProduitKovalin AProduit, TypeGenreApplicationKovalin AGenre, TypeVersion AVersion)
      : TObjetInterfacable(true), FProduit(AProduit), FGenre(AGenre), FVersion(std::move(AVersion))
  {
  }
  TypeProduitKovalin GetGenreProduit() override { return FProduit; }
  TypeGenreApplicationKovalin GetGenreApplication() override { return FGenre; }
  TypeVersion GetVersion() override { return FVersion; }

private:
  TypeProduitKovalin FProduit;
  TypeGenreApplicationKovalin FGenre;
  TypeVersion FVersion;
};

// Fixed at login except for the gateway pair, which DefinirIdentifiantPasserelle may replace
// later.
class TInformationsSessionClientExecutable : public TObjetInterfacable, public virtual IInformationsSessionClientExecutable
{
  KV_CLASSE(TInformationsSessionClientExecutable, TObjetInterfacable)
  KV_INTERFACES(IInformationsSessionClientExecutable)
  TInformationsSessionClientExecutable(TypeProduitKovalin AProduit, TypeGenreApplicationKovalin AGenre, TypeVersion AVersion,
                                       TypeModeDeLogin AModeDeLogin, std::string ANomPoste, bool AConnexionDirecte,
                                       const TGUID& AIdentifiantPasserelle)
      : TObjetInterfacable(true),
        FProduit(AProduit),
        FGenre(AGenre),
        FVersion(std::move(AVersion)),
        FNomPoste(std::move(ANomPoste)),
        FConnexionDirecte(AConnexionDirecte),
        FIdentifiantPasserelle(AIdentifiantPasserelle),
        FModeDeLogin(AModeDeLogin)
  {
  }
  TypeProduitKovalin GetGenreProduit() override { return FProduit; }
  TypeGenreApplicationKovalin GetGenreApplication() override { return FGenre; }
  TypeVersion GetVersion() override { return FVersion; }
  TypeModeDeLogin GetModeDeLogin() override { return FModeDeLogin; }
  std::string GetNomPoste() override { return FNomPoste; }
  bool GetConnexionDirecte() override { return FConnexionDirecte; }
  TGUID GetIdentifiantPasserelle() override { return FIdentifiantPasserelle; }
  void DefinirIdentifiantPasserelle(const TGUID& AIdentifiant) override
  {
    // Both fields change together, so a reader never finds a new gateway on a connection still
    // marked indirect. Built with AConnexionDirecte false, the object answers true from here on,
    // and no method sets it back to false.
    FConnexionDirecte = true;
    FIdentifiantPasserelle = AIdentifiant;
  }

private:
  TypeProduitKovalin FProduit;
  TypeGenreApplicationKovalin FGenre;
  TypeVersion FVersion;
  std::string FNomPoste;
  // Has no initial value of its own; a further constructor would have to set it, as the present
  // one does.
  bool FConnexionDirecte;
  TGUID FIdentifiantPasserelle;
  // Declared last and so initialised last, though it is the fourth constructor argument; keep the
  // initialiser list in the order of the fields.
  TypeModeDeLogin FModeDeLogin;
};

// The typed readers of a session's lasting extensions; a missing one raises the
// dictionary's "Extension non recensée %s".
TRef<IInformationsSessionApplicative> InformationsApplicative(TDictionnaireExtensions& AExtensions);
// Fits sessions of executable clients; on another kind, test with TryGetExtension first if absence
// is normal.
TRef<IInformationsSessionClientExecutable> InformationsClientExecutable(TDictionnaireExtensions& AExtensions);
// The result is a counted reference, so the object stays valid even if the dictionary drops it
// meanwhile.
TRef<IInformationsSessionClientHttp> InformationsClientHttp(TDictionnaireExtensions& AExtensions);
// The interface of this reader, like that of the HTTP one, is not defined in this header but comes
// through its includes.
TRef<IInformationsSessionApi> InformationsApi(TDictionnaireExtensions& AExtensions);
