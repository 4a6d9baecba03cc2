// A small stage for the harness and its tests: cards from a short timetable and a boss that
// fires rings of bullets and wears itself down, so a run reaches the result panel and the end.
#pragma once
#include "world/Enemybase.h"
#include "world/Enemyboss.h"
#include "world/Tsstagebase.h"

class TTestBoss : public TEnemyBoss {
public:
    TTestBoss();
    void Init() override;
    void LoadGraphics() override;
    void Appear(int32_t x, int32_t y) override;
    void Finish() override;
    void Move(int32_t index) override;
    void Die(int32_t index) override;

    TSpriteData Body;
};

class TTestStage : public TSStageBase {
public:
    TTestStage();
    ~TTestStage() override;
    void GetStageKey(std::string& key) override;
    void CreateBoss() override;
    void LoadStageGraphics() override;
    void InitStageSprites() override;
    void ReserveGroups() override;
    void Spawn(TEncount entry) override;

    // Its timetable, as "data\enc_Test.txt" must hold it.
    static const char* const Timetable;

    TEnBadcard* Card;
};
