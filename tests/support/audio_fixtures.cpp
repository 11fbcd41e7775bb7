// synthesized audio fixtures
