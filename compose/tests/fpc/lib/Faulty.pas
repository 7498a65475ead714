unit Faulty;

interface

procedure Fail;

implementation

procedure Fail;
begin
  NoSuchRoutine;
end;

end.
