// The kinds of programs of the product line.
#pragma once

#include <cstdint>
#include <string>

#include "framework/core/TypeInfo.h"

KV_ENUM(TypeProduitKovalin, std::uint8_t, PKV_NONASSIGNE, PKV_ULVANE, PKV_ORB, PKV_MIRELTO, PKV_DL,
        PKV_BASEUTILISATEUR, PKV_CSTEST, PKV_VORANDE, PKV_OUTIL, PKV_CONSOLEHEBDL, PKV_CONSOLEHEBMIR, PKV_MIRELTOPRIM,
        PKV_CONSOLEHEBMIRPRIM, PKV_CONNECTEURDELBRUNCLIENT, PKV_ANONYMISATEUR, PKV_INSTALLATEURKV, PKV_CONSOLEHEBORB)
using TypeProduitsKovalin = TEnsemble<TypeProduitKovalin>;

// The code word; empty for PKV_NONASSIGNE and values outside the list.
std::string ProduitKovalinEnChaine(TypeProduitKovalin AProduit);
std::string LibelleProduitKovalin(TypeProduitKovalin AProduit);
